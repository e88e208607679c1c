/**
 * Path candidates stored with media and links. The given list wins (empty entries dropped);
 * otherwise the one path. Relative candidates are added when the board is saved.
 */
export function candidatePaths(path: unknown, given?: unknown): string[] {
  if (Array.isArray(given)) {
    const list = given.filter((p): p is string => typeof p === "string" && p !== "");
    if (list.length) return list;
  }
  return typeof path === "string" && path !== "" ? [path] : [];
}

/** The last segment of a path, reading "\" as "/". */
export function lastSegment(path: string): string {
  const parts = path.replace(/\\/g, "/").split("/");
  return parts[parts.length - 1] ?? "";
}
