// The zip of the page's SCODL files, written by client-zip (from npm,
// pinned in web/package-lock.json and put before this file by make web):
// names in UTF-8 with their folders, each entry dated, and ZIP64 records
// wherever a size or an offset passes 4 GiB. The entries are stored as
// they are, and read as the archive is written, a piece at a time.
'use strict';

const Zip = (() => {
  // entries: [{ name, bytes: Blob or Uint8Array, date: Date }].
  function entries(files) {
    return files.map((f) => ({ name: f.name, input: f.bytes, lastModified: f.date }));
  }
  // The archive as a stream, as it is written.
  function stream(files) {
    return downloadZip(entries(files)).body;
  }
  // The archive as a Blob.
  function make(files) {
    return downloadZip(entries(files)).blob();
  }
  return { make, stream };
})();
