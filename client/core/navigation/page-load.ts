// Full page loads (leaving the single-page application), kept apart so that tests can observe them.
export const pageLoad = {
  assign(address: string): void {
    window.location.assign(address);
  },
};
