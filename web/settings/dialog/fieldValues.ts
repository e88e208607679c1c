// How the typed texts of the settings fields become values: colours and the two level-of-detail thresholds.
// A text that does not parse yet is no value; the field keeps it until it does or loses the focus.

import { hexDigits } from "../../board/palette";

/** "#abc", "abc", "#aabbcc" or "aabbcc" (blanks around allowed) as "#AABBCC"; anything else is no colour. */
export function normalizeColorText(text: string): string | null {
  const six = hexDigits(text);
  if (six !== null) return `#${six.toUpperCase()}`;
  const three = /^#?([0-9a-fA-F]{3})$/.exec(text.trim());
  if (!three) return null;
  return `#${[...three[1]].map((d) => d + d).join("").toUpperCase()}`;
}

/** The colour picker's value: always a "#rrggbb" in lower case, black for a value that is no colour. */
export function pickerColor(value: string): string {
  return (normalizeColorText(value) ?? "#000000").toLowerCase();
}

export type LodField = "char" | "row";

function typedNumber(text: string): number | null {
  if (text.trim() === "") return null;
  const n = Number(text);
  return Number.isFinite(n) ? n : null;
}

/**
 * The pair a change of one threshold field stores: the typed number for that field and, for the other one, its
 * own typed number or, when that is blank or no number, the value in force. Null while the typed text is none.
 */
export function lodChange(
  field: LodField,
  typed: string,
  otherTyped: string,
  current: { charPct: number; rowPct: number },
): { charPct: number; rowPct: number } | null {
  const value = typedNumber(typed);
  if (value === null) return null;
  const otherCurrent = field === "char" ? current.rowPct : current.charPct;
  const other = typedNumber(otherTyped) ?? otherCurrent;
  return field === "char" ? { charPct: value, rowPct: other } : { charPct: other, rowPct: value };
}
