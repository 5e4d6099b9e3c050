// Page-level side effects of the API client, kept apart so tests can observe them.
export const pageActions = {
  reload(): void {
    if (typeof window !== 'undefined') window.location.reload();
  },
};
