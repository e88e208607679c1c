import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { App, primeStartupSettings } from "./app/App";
import { configureSecretStore } from "./settings/appSettings";
import { isDesktopShell } from "./shell/bridge";
import { installOpenerLinkHandling } from "./shell/opener";
import { secretsRemembered, shellSecretStore } from "./shell/secrets";
import "./styles.css";

// Every module the first paint needs has been evaluated by now; bench/startup reads this mark.
performance.mark("nookpane:entry-evaluated");

// Inside the desktop program the AI key lives in the system keyring, and links that would open a new tab go
// to the system browser.
if (isDesktopShell()) {
  configureSecretStore({ ...shellSecretStore, isPersistent: secretsRemembered });
  installOpenerLinkHandling(document);
}

// The theme goes onto the root element now, before React renders, so a dark theme never shows a light frame.
primeStartupSettings();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
