// What the shell uses of the command bridge; implemented by ../bridge.
export { invoke, listen, isNativeShell, currentWindowLabel } from "../bridge/host";
export { desktopFilePort, installDesktopFilePort, nativeFilePort, type DesktopFilePort } from "../bridge/filePort";
export { fsGrant, installFsGrantPort, type FsGrantPort } from "../bridge/grantPort";
