// Named marks for the performance recorder; the recorder installs its sink, until then marks cost nothing.

type Sink = (name: string) => void;
let sink: Sink | null = null;

export function setPerfMarkSink(next: Sink | null): void {
  sink = next;
}

export function perfMark(name: string): void {
  sink?.(name);
}
