// Re-renders a component whenever a page model says it changed.

import { useEffect, useReducer } from 'preact/hooks';

export interface Subscribable {
  subscribe(listener: () => void): () => void;
}

export function useSubscription(model: Subscribable | null): void {
  const [, bump] = useReducer((n: number) => n + 1, 0);
  useEffect(() => (model ? model.subscribe(() => bump(0)) : undefined), [model]);
}
