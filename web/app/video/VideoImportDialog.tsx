// The question after videos, PDFs or design files were picked or dropped: embed the file in the board, reference
// it where it is, or place a shortcut card. It opens just below the point it was asked for, kept inside the
// window, in the words of the files' kind.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useT } from "../../settings/messages";
import { importMessageGroup, type ImportKind, type VideoImportChoice } from "./importChoice";

export interface VideoImportDialogProps {
  ask: { names: string[]; screen: { x: number; y: number }; kind?: ImportKind };
  onChoose(choice: VideoImportChoice): void;
  onCancel(): void;
}

const WIDTH = 300;
const HEIGHT = 208;
const MARGIN = 8;

/** The dialog's top-left corner: centred on the point, 12 pixels below it, inside the window. */
export function importDialogCorner(screen: { x: number; y: number }, view: { w: number; h: number }): { left: number; top: number } {
  const clamp = (v: number, max: number) => Math.max(MARGIN, Math.min(v, max - MARGIN));
  return { left: clamp(screen.x - WIDTH / 2, view.w - WIDTH), top: clamp(screen.y + 12, view.h - HEIGHT) };
}

const CHOICES: VideoImportChoice[] = ["embed", "ref", "link"];
const KEYS: Record<VideoImportChoice, string> = { embed: "choiceEmbed", ref: "choiceRef", link: "choiceLink" };

export function VideoImportDialog(props: VideoImportDialogProps) {
  const t = useT();
  const cancel = useRef(props.onCancel);
  cancel.current = props.onCancel;
  const [corner, setCorner] = useState<{ left: number; top: number } | null>(null);
  useLayoutEffect(() => setCorner(importDialogCorner(props.ask.screen, { w: window.innerWidth, h: window.innerHeight })), [props.ask.screen]);
  useEffect(() => {
    // Caught before the board's own keys, so Escape closes the question and nothing else.
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.preventDefault();
      e.stopPropagation();
      cancel.current();
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, []);
  const { names, kind } = props.ask;
  const group = importMessageGroup(kind);
  const title = names.length === 1 ? names[0] : t(`${group}.askMany`, { n: names.length });
  return (
    <div className="nookpane-video-ask-backdrop" role="presentation" onPointerDown={(e) => e.target === e.currentTarget && props.onCancel()}>
      <div
        className="nookpane-video-ask"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        data-kind={kind ?? "video"}
        style={corner ? { left: corner.left, top: corner.top } : { visibility: "hidden" }}
      >
        <div className="nookpane-video-ask-title">{title}</div>
        {CHOICES.map((choice) => (
          <button key={choice} type="button" className="nookpane-video-ask-choice" data-choice={choice} onClick={() => props.onChoose(choice)}>
            <span className="nookpane-video-ask-label">{t(`${group}.${KEYS[choice]}`)}</span>
            <span className="nookpane-video-ask-desc">{t(`${group}.${KEYS[choice]}Desc`)}</span>
          </button>
        ))}
        <button type="button" className="nookpane-video-ask-cancel" onClick={props.onCancel}>
          {t(`${group}.askCancel`)}
        </button>
      </div>
    </div>
  );
}
