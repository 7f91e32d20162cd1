// The writing aid behind the ports: its side panel for the frame's right
// panel. The plugin and the focus layer join the editor through its
// manifest and overlays.
import { mediaPort } from "../../ports/media";
import { WritingAidPanel } from "./WritingAidPanel";
import "./writingAid.css";

export function installWritingAidPort(): () => void {
  return mediaPort.install({ ...mediaPort(), WritingAidPanel });
}
