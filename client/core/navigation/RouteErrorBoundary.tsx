import { isRouteErrorResponse, useRouteError } from 'react-router';

// Kept free of the shared components: it is part of the start-up code.

/**
 * An unknown address shows an empty page. Any other routing failure (most often a screen
 * module that could not be loaded, after an update or without a connection) offers a reload.
 */
export function RouteErrorBoundary() {
  const error = useRouteError();
  if (isRouteErrorResponse(error) && error.status === 404) return null;
  console.error("Erreur d'affichage :", error);
  return (
    <div className="flex min-h-screen items-center justify-center bg-slate-50 p-6">
      <div className="max-w-md rounded-lg border border-slate-200 bg-white p-8 text-center shadow-xs">
        <h1 className="text-lg font-semibold text-slate-900">Impossible d'afficher cet écran</h1>
        <p className="mt-2 text-sm text-slate-600">
          Une partie de l'application n'a pas pu être chargée. Vérifiez la connexion puis rechargez la page.
        </p>
        <button
          type="button"
          className="mt-6 inline-flex h-9 items-center rounded-md bg-brand-700 px-4 text-sm font-medium text-white hover:bg-brand-800"
          onClick={() => window.location.reload()}
        >
          Recharger la page
        </button>
      </div>
    </div>
  );
}
