export { createActionRegistry, type Action, type ActionRegistry, type ActionTable } from "./registry";
export { editorActions } from "./editorActions";
export { shellActions, zoomAboutCentre, type ShellCommandHost, type ShellTool } from "./shellActions";
export { createKeyboardDispatcher, matchesCommand, type KeyboardHost } from "./keyboard";
export { isEditableTarget } from "../tools/editableTarget";
export { useKeyboardCommands, type KeyboardCommandsHost } from "./useKeyboardCommands";
