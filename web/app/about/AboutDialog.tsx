// The About dialog: the product, the running version and the product's site.

import { BRAND, BRAND_MARK, useDialogPresence, useT } from "../../settings/messages";
import { useEscapeToClose } from "../dialogs/useEscapeToClose";
import { ABOUT_SITE_URL } from "./aboutSite";

export interface AboutDialogProps {
  open: boolean;
  version: string;
  onClose: () => void;
  onOpenSite: () => void;
}

export function AboutDialog(props: AboutDialogProps) {
  const t = useT();
  const presence = useDialogPresence(props.open);
  const { open, onClose } = props;

  useEscapeToClose(open, onClose);

  if (!presence.mounted) return null;
  const exiting = presence.exiting ? " is-exiting" : "";
  return (
    <div className={`nookpane-modal-backdrop nookpane-about-backdrop${exiting}`} role="presentation"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) onClose();
      }}>
      <div className={`nookpane-modal nookpane-about-dialog${exiting}`} role="dialog" aria-modal="true" aria-label={t("about.title")}
        data-about-dialog="true">
        <div className="nookpane-about-mark" aria-hidden="true">{BRAND_MARK}</div>
        <div className="nookpane-about-name">{BRAND}</div>
        <div className="nookpane-about-version" data-about-version={props.version}>
          {t("about.version")} <b>v{props.version}</b>
        </div>
        <button type="button" className="nookpane-about-site" data-about-site={ABOUT_SITE_URL} onClick={props.onOpenSite}>
          {ABOUT_SITE_URL}
        </button>
        <div className="nookpane-modal-actions">
          <button type="button" className="nookpane-btn nookpane-btn-primary" onClick={onClose}>
            {t("about.close")}
          </button>
        </div>
      </div>
    </div>
  );
}
