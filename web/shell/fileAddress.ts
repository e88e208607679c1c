// Local files the web view can load directly (a video element's source): the host serves them from the app
// scheme with byte ranges, only when they lie in the fs scope and the address carries the launch token, which
// only our own page knows.

const LOCAL_FILE_ROUTE = "nookpane://localhost/__file/";

function launchToken(): string {
  const bridge = (globalThis as { __nookpaneBridge?: { token?: string } }).__nookpaneBridge;
  return bridge?.token ?? "";
}

export function toLocalFileAddress(path: string): string {
  return `${LOCAL_FILE_ROUTE}${encodeURIComponent(path)}?t=${launchToken()}`;
}
