// Placeholder texts of the canvas; the board shell replaces them with translated ones.

export interface CanvasTexts {
  answerFallback: string;
  videoLoading: string;
  videoUnsupported: string;
  videoError: string;
  videoLabel: string;
  pdfLoading: string;
  pdfError: string;
  pdfMissing: string;
  pdfPassword: string;
  pdfLabel: string;
}

export const DEFAULT_CANVAS_TEXTS: CanvasTexts = {
  answerFallback: "AI answer",
  videoLoading: "Loading…",
  videoUnsupported: "Format not supported",
  videoError: "Cannot play this video",
  videoLabel: "Video",
  pdfLoading: "Loading…",
  pdfError: "Cannot open this PDF",
  pdfMissing: "PDF file not found",
  pdfPassword: "Password-protected PDF",
  pdfLabel: "PDF",
};

let texts: CanvasTexts = { ...DEFAULT_CANVAS_TEXTS };

/** Replaces the texts as a whole; keys not given fall back to their defaults. */
export function setCanvasTexts(next: Partial<CanvasTexts>): void {
  const merged = { ...DEFAULT_CANVAS_TEXTS };
  for (const k of Object.keys(merged) as (keyof CanvasTexts)[]) if (typeof next[k] === "string") merged[k] = next[k]!;
  texts = merged;
}

export function canvasTexts(): CanvasTexts {
  return texts;
}

let showFileNames = true;
let showFileNamesRev = 0;

export function setShowFileNames(show: boolean): void {
  if (show === showFileNames) return;
  showFileNames = show;
  showFileNamesRev++;
}

export const fileNamesShown = () => showFileNames;
export const fileNamesRevision = () => showFileNamesRev;
