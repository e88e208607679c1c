import { createRoot } from "react-dom/client";
import "./styles.css";

function App() {
  return <div className="nookpane-app" data-testid="app-root">Nookpane</div>;
}

createRoot(document.getElementById("root")!).render(<App />);
