import { currentContentPalette } from "../../../board/palette";
import { useT } from "../../../settings/messages";
import { panelToggle } from "../controls/basics";
import { ColorButton, StrokeColorControl } from "../controls/colorControls";
import { AspectRatioControl } from "../controls/pictureControls";
import { AlignControl, FontFamilyControl, FontSizeControl, TextStyleToggles } from "../controls/textControls";
import { pickFrameFill, pickTextColor, resetFrameFill } from "../styleValues";
import { num, setProp, str } from "../writes";
import { LinkButton } from "./textSections";
import type { SectionProps } from "./sectionProps";

export function FrameSection(props: SectionProps) {
  const t = useT();
  const { editor, node } = props;
  const p = node.props;
  const frameFill = currentContentPalette().frameFill;
  const bg = panelToggle(props, "frameBg");
  return (
    <>
      <FontFamilyControl editor={editor} node={node} {...panelToggle(props, "font")} />
      <FontSizeControl editor={editor} node={node} {...panelToggle(props, "size")} />
      <AspectRatioControl editor={editor} nodes={[node]} {...panelToggle(props, "frameAspect")} />
      <TextStyleToggles editor={editor} node={node} />
      <AlignControl editor={editor} node={node} {...panelToggle(props, "align")} />
      <LinkButton {...props} />
      <TextStyleToggles editor={editor} node={node} keys={["bold", "italic"]} />
      <ColorButton
        editor={editor}
        title={t("sel.textColor")}
        {...panelToggle(props, "frameColor")}
        color={str(p.color) ?? "#1a1a1a"}
        activeSlot={str(p.colorSlot)}
        alpha={num(p.colorAlpha) ?? 1}
        onPick={(c, slot) => pickTextColor(editor, [node.id], c, slot)}
        onAlpha={(a, live) => setProp(editor, node.id, "colorAlpha", a, live)}
      />
      <ColorButton
        editor={editor}
        title={t("sel.frameBg")}
        {...bg}
        color={str(p.fill) ?? frameFill}
        chipAlpha={num(p.fillAlpha) ?? 0.5}
        activeSlot={str(p.fillSlot)}
        alpha={num(p.fillAlpha) ?? 0.5}
        onPick={(c, slot) => pickFrameFill(editor, node.id, c, slot)}
        onAlpha={(a, live) => setProp(editor, node.id, "fillAlpha", a, live)}
        extra={
          <button
            type="button"
            className="nookpane-swatch nookpane-frame-bg-reset"
            style={{ background: frameFill }}
            title={t("sel.frameBgReset")}
            aria-label={t("sel.frameBgReset")}
            onClick={() => {
              resetFrameFill(editor, node.id, frameFill);
              props.setPanel(null);
            }}
          />
        }
      />
      <StrokeColorControl editor={editor} nodes={[node]} {...panelToggle(props, "frameStroke")} />
    </>
  );
}
