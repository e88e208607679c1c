/**
 * Measures the element now and again whenever its box changes size; the returned function stops. Without a
 * resize observer (older engines, some test pages) it measures only once.
 */
export function observeResize(el: Element, measure: () => void): () => void {
  measure();
  if (typeof ResizeObserver === "undefined") return () => {};
  const observer = new ResizeObserver(measure);
  observer.observe(el);
  return () => observer.disconnect();
}
