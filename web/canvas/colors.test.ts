import { describe, expect, it } from "vitest";
import { parseHex } from "./colors";

describe("colour parsing", () => {
  it("answers the same for a colour text however often and after however many others", () => {
    const table: [unknown, number | null][] = [
      ["#1E88E5", 0x1e88e5], [" 1e88e5 ", 0x1e88e5], ["#1E88E", null], ["#1E88E5FF", null], ["", null], [0x1e88e5, null], [null, null],
    ];
    for (let round = 0; round < 2; round++) {
      for (const [text, want] of table) expect(parseHex(text), String(text)).toBe(want);
      // More distinct colours than are remembered at once.
      for (let i = 0; i < 2000; i++) expect(parseHex(`#${i.toString(16).padStart(6, "0")}`)).toBe(i);
    }
  });
});
