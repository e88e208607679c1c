// The question after files were picked: embed the video in the board, reference it where it is, or place a
// shortcut card. It opens just below the point it was asked for, kept inside the window.

import { useEffect, useLayoutEffect, useRef, useState } from "react";
import { useT } from "../../settings/messages";
import type { VideoImportChoice } from "./videoImportFlow";

export interface VideoImportDialogProps {
  ask: { names: string[]; screen: { x: number; y: number } };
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
const KEYS: Record<VideoImportChoice, [string, string]> = {
  embed: ["vid.choiceEmbed", "vid.choiceEmbedDesc"],
  ref: ["vid.choiceRef", "vid.choiceRefDesc"],
  link: ["vid.choiceLink", "vid.choiceLinkDesc"],
};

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
  const { names } = props.ask;
  const title = names.length === 1 ? names[0] : t("vid.askMany", { n: names.length });
  return (
    <div className="nookpane-video-ask-backdrop" role="presentation" onPointerDown={(e) => e.target === e.currentTarget && props.onCancel()}>
      <div
        className="nookpane-video-ask"
        role="dialog"
        aria-modal="true"
        aria-label={title}
        style={corner ? { left: corner.left, top: corner.top } : { visibility: "hidden" }}
      >
        <div className="nookpane-video-ask-title">{title}</div>
        {CHOICES.map((choice) => (
          <button key={choice} type="button" className="nookpane-video-ask-choice" data-choice={choice} onClick={() => props.onChoose(choice)}>
            <span className="nookpane-video-ask-label">{t(KEYS[choice][0])}</span>
            <span className="nookpane-video-ask-desc">{t(KEYS[choice][1])}</span>
          </button>
        ))}
        <button type="button" className="nookpane-video-ask-cancel" onClick={props.onCancel}>
          {t("vid.askCancel")}
        </button>
      </div>
    </div>
  );
}
