// The type switch of stickies, texts and shapes, and the emoji picker of stickies.

import { useState } from "react";
import type { BoardEditor } from "../../../board/editor/BoardEditor";
import { setStickySize, switchType, type SwitchTarget } from "../../../board/ops/reshape";
import { setNodeBounds } from "../../../board/ops/selection";
import type { BoardNode } from "../../../board/types";
import { useT } from "../../../settings/messages";
import { SelButton, WithFlyout, FlyoutButton } from "./basics";
import { EMOJI_CATEGORIES } from "./emoji";

interface SwitchEntry {
  label: string;
  run: (editor: BoardEditor, id: string) => void;
}

const to = (target: SwitchTarget, shapeKind?: string) => (editor: BoardEditor, id: string) => switchType(editor, id, target, shapeKind);

const SWITCH_ENTRIES: readonly SwitchEntry[] = [
  { label: "sel.squareSticky", run: to("sticky") },
  {
    label: "sel.wideSticky",
    run: (editor, id) => {
      switchType(editor, id, "sticky");
      setStickySize(editor, id, "L");
      const n = editor.getNode(id);
      if (n?.type === "sticky") setNodeBounds(editor, id, n.x, n.y, 280, 160);
    },
  },
  { label: "sel.insert.text", run: to("text") },
  { label: "sel.insert.rect", run: to("shape", "rect") },
  { label: "sel.insert.ellipse", run: to("shape", "ellipse") },
];

export function SwitchTypeControl(props: { editor: BoardEditor; node: BoardNode; open: boolean; onToggle: () => void }) {
  const t = useT();
  return (
    <FlyoutButton
      open={props.open}
      onToggle={props.onToggle}
      title={t("sel.switchType")}
      label={t("sel.type")}
      className="nookpane-switch-flyout"
    >
      {SWITCH_ENTRIES.map((e) => (
        <SelButton key={e.label} onClick={() => !props.node.locked && e.run(props.editor, props.node.id)}>
          {t(e.label)}
        </SelButton>
      ))}
    </FlyoutButton>
  );
}

export function EmojiPicker(props: { open: boolean; onToggle: () => void; onPick: (glyph: string) => void }) {
  const t = useT();
  const [category, setCategory] = useState(EMOJI_CATEGORIES[0].id);
  const shown = EMOJI_CATEGORIES.find((c) => c.id === category) ?? EMOJI_CATEGORIES[0];
  return (
    <FlyoutButton
      open={props.open}
      onToggle={props.onToggle}
      title={t("sel.addEmoji")}
      label="☺"
      className="nookpane-emoji-flyout"
    >
      <div className="nookpane-emoji-cats">
        {EMOJI_CATEGORIES.map((c) => (
          <button key={c.id} type="button" className={`nookpane-emoji-cat${c.id === shown.id ? " active" : ""}`} onMouseDown={(e) => e.preventDefault()} onClick={() => setCategory(c.id)}>
            {c.label}
          </button>
        ))}
      </div>
      <div className="nookpane-emoji-grid">
        {shown.glyphs.map((g) => (
          <button key={g} type="button" className="nookpane-emoji-cell" onMouseDown={(e) => e.preventDefault()} onClick={() => props.onPick(g)}>
            {g}
          </button>
        ))}
      </div>
    </FlyoutButton>
  );
}
