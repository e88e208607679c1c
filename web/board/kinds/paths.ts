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

/** The source path fields of a video or PDF, each stored only when it has something to say. */
export function sourcePathProps(opts: { srcPath?: string; srcPaths?: string[] }): { srcPath?: string; srcPaths?: string[] } {
  const props: { srcPath?: string; srcPaths?: string[] } = {};
  if (opts.srcPath) props.srcPath = opts.srcPath;
  const paths = candidatePaths(opts.srcPath, opts.srcPaths);
  if (paths.length) props.srcPaths = paths;
  return props;
}

/** The last segment of a path, reading "\" as "/". */
export function lastSegment(path: string): string {
  const parts = path.replace(/\\/g, "/").split("/");
  return parts[parts.length - 1] ?? "";
}
