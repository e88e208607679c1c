import { Component } from "react";
import type { ErrorInfo, ReactNode } from "react";

interface Props {
  label: string;
  resetKey: string;
  children?: ReactNode;
}

interface State {
  failedKey: string | null;
}

/**
 * Contains a failure inside one floating bar: the bar disappears, the board keeps working, and the bar is tried
 * again once the selection or the edited node changes. React offers this only to class components.
 */
export class FloatingChromeBoundary extends Component<Props, State> {
  state: State = { failedKey: null };

  static getDerivedStateFromError(): Partial<State> {
    return { failedKey: "" };
  }

  componentDidCatch(error: Error, info: ErrorInfo): void {
    this.setState({ failedKey: this.props.resetKey });
    console.error(`[nookpane] floating chrome crashed (${this.props.label})`, error, info.componentStack);
  }

  static getDerivedStateFromProps(props: Props, state: State): Partial<State> | null {
    return state.failedKey !== null && state.failedKey !== "" && state.failedKey !== props.resetKey ? { failedKey: null } : null;
  }

  render(): ReactNode {
    return this.state.failedKey === null ? this.props.children : null;
  }
}
