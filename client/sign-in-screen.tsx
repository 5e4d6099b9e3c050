// Build-time entry (server rendering): the sign-in screen as the application's first render
// shows it at "/" with no stored session, for the entry document to carry (prepaint-plugin.ts).
import { renderToString } from 'react-dom/server';
import { createMemoryRouter } from 'react-router';
import App from '@/App';
import { routes } from '@/screens';
import { Committed, resolveMatchedRoutes } from './take-over';

const nothing = () => undefined;

/** The markup of the root element at "/", with the same tree as main.tsx hydrates. */
export async function renderSignInScreen(): Promise<string> {
  await resolveMatchedRoutes(routes, '/');
  return renderToString(
    <Committed onCommit={nothing}>
      <App createRouter={() => createMemoryRouter(routes, { initialEntries: ['/'] })} />
    </Committed>,
  );
}
