/** Exhaustiveness guard for switches over a closed union: a new member fails to compile here. */
export function assertNever(value: never, what = "value"): never {
  throw new Error(`unexpected ${what}: ${String(value)}`);
}
