// Local files the web view can load directly (a video element's source): the host serves them from the app
// scheme with byte ranges, only when they lie in the fs scope.

const LOCAL_FILE_ROUTE = "nookpane://localhost/__file/";

export function toLocalFileAddress(path: string): string {
  return LOCAL_FILE_ROUTE + encodeURIComponent(path);
}
