import { useEffect, useRef, useState } from "react";

/**
 * The text of a field that edits a stored value: it keeps what is typed while the field has the focus, follows
 * the stored value otherwise, and shows the stored value again when the focus leaves.
 */
export function useTypedText(value: string) {
  const [text, setText] = useState(value);
  const typing = useRef(false);
  useEffect(() => {
    if (!typing.current) setText(value);
  }, [value]);
  return {
    text,
    setText,
    onFocus: () => {
      typing.current = true;
    },
    onBlur: () => {
      typing.current = false;
      setText(value);
    },
  };
}
