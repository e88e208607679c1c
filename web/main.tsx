import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App, primeStartupSettings } from "./app/App";
import "./styles.css";

// The theme goes onto the root element now, before React renders, so a dark theme never shows a light frame.
primeStartupSettings();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
