export { createActionRegistry, type Action, type ActionRegistry, type ActionTable } from "./registry";
export { editorActions } from "./editorActions";
