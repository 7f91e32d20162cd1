// The address under which the web view loads a local file through the
// program's asset scheme; the file must have been granted first
// (`add_asset_file_scope`), or the scheme refuses it.

const ASSET_ORIGIN = "asset://localhost/";

/** The asset address of an absolute local path, the whole path percent-encoded. */
export function convertFileSrc(path: string): string {
  return ASSET_ORIGIN + encodeURIComponent(path);
}
