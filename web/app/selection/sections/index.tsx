// Which sections the toolbar shows for one selected node, by kind. The type checker insists on every kind.

import type { ComponentType } from "react";
import type { NodeType } from "../../../board/types";
import { DrawingStyleControl } from "../controls/colorControls";
import { ConnectorSection } from "./ConnectorSection";
import { FrameSection } from "./FrameSection";
import { KanbanSection } from "./KanbanSection";
import { CodeSection, FileLinkSection, ImageSection, SourcePathsControl, VideoSection } from "./mediaSections";
import type { SectionProps } from "./sectionProps";
import { ShapeSection, StickySection, TextSection } from "./textSections";

function DrawingSection(props: SectionProps) {
  return <DrawingStyleControl editor={props.editor} nodes={[props.node]} panel={props.panel} setPanel={props.setPanel} />;
}

export const KIND_SECTIONS: { readonly [T in NodeType]: readonly ComponentType<SectionProps>[] } = {
  sticky: [StickySection],
  text: [TextSection],
  shape: [ShapeSection],
  connector: [ConnectorSection],
  frame: [FrameSection],
  code: [CodeSection],
  fileLink: [FileLinkSection, SourcePathsControl],
  image: [ImageSection],
  video: [VideoSection, SourcePathsControl],
  pdf: [SourcePathsControl],
  nestedBoard: [SourcePathsControl],
  drawing: [DrawingSection],
  kanbanBoard: [KanbanSection],
  kanbanGroup: [KanbanSection],
  kanbanCard: [KanbanSection],
  web: [],
  agentRun: [],
};

export function sectionsFor(type: string): readonly ComponentType<SectionProps>[] {
  return Object.hasOwn(KIND_SECTIONS, type) ? KIND_SECTIONS[type as NodeType] : [];
}

export type { SectionProps, ContextMenuRequest, PathKind } from "./sectionProps";
