import { createRoot } from 'react-dom/client';
import App from './App';
import './assets/styles.css';

const container = document.getElementById('root');
if (!container) throw new Error('Élément racine introuvable');
createRoot(container).render(<App />);
