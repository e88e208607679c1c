import { expect, test } from "vitest";
import { formatVideoTime, videoErrorKey } from "./videoBarValues";

test.each([
  [0, "0:00"],
  [59.99, "0:59"],
  [61, "1:01"],
  [3600, "60:00"],
  [-3, "0:00"],
  [Number.NaN, "0:00"],
  [Number.POSITIVE_INFINITY, "0:00"],
])("%f seconds read %s", (s, text) => {
  expect(formatVideoTime(s)).toBe(text);
});

test("errors name unsupported and missing videos; every other code reads as undecodable", () => {
  expect(["unsupported", "missing", "decode", "network", "timeout", undefined].map(videoErrorKey)).toEqual([
    "vid.errorUnsupported", "vid.errorMissing", "vid.errorDecode", "vid.errorDecode", "vid.errorDecode", "vid.errorDecode",
  ]);
});
