# Wine for the Windows tests, sourced by them: headless, in a fresh prefix
# in a folder the caller names (a build folder), never the user's own, and
# with nothing written into $HOME (no menu entries, no file associations).
#
#   wine_start ARCH PREFIX   ARCH x64 (the 64-bit Wine) or x86 (the 32-bit
#                            one, WINEARCH=win32); sets $wine and makes PREFIX
#   wine_stop                ends the prefix's wineserver
#   winpath PATH             PATH as the Z: drive sees it
# shellcheck shell=bash

wine_start() {
  local arch=$1 prefix=$2
  case $arch in
    x64)
      # Debian's wine64 keeps its loader off the PATH.
      wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
      export WINEARCH=win64
      local package="wine64 (scripts/install-deps windows)" ;;
    x86)
      wine=/usr/lib/wine/wine
      [ -x "$wine" ] || wine=$(command -v wine || echo "$wine")
      export WINEARCH=win32
      local package="wine32:i386 (dpkg --add-architecture i386, apt-get update; scripts/install-deps windows)" ;;
    *)
      echo "wine_start: unknown architecture '$arch' (x64, x86)" >&2
      return 1 ;;
  esac
  if [ ! -x "$wine" ]; then
    echo "the $arch Wine is not installed: Debian package $package" >&2
    return 1
  fi
  export WINEPREFIX=$prefix WINEDEBUG=-all
  # No Mono or Gecko to install, no menu builder to write into $HOME.
  export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
  # Without a display, a message box fails at once instead of waiting for a user.
  unset DISPLAY WAYLAND_DISPLAY
  rm -rf "$prefix"
  mkdir -p "$(dirname "$prefix")"
  if ! timeout 180 "$wine" wineboot -i >"$prefix.log" 2>&1; then
    cat "$prefix.log" >&2
    echo "wineboot failed for the $arch prefix $prefix" >&2
    return 1
  fi
}

wine_stop() {
  [ -n "${wine:-}" ] || return 0
  "$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
}

winpath() {
  local p
  p=$(realpath -m "$1")
  echo "Z:${p//\//\\}"
}
