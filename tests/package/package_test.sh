#!/usr/bin/env bash
# The install and the packages: an installed copy is found and used by another project, the
# .debs hold the programs, libraries, headers, CMake package and manual pages (which man shows),
# and (given the Windows build) the .zip holds the Windows programs and the README.
#   package_test.sh NATIVE_BUILD_DIR [WINDOWS_BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
native="$1"
windows="${2:-}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

# Installed copy, used by a consumer project.
# What the tools say goes to a log of the test's own, shown when one fails.
log="$work/tools.log"
quiet() { "$@" >>"$log" 2>&1 || { cat "$log" >&2; fail "$* failed"; }; }
quiet cmake --install "$native" --prefix "$work/prefix"
quiet cmake -S "$here/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix"
quiet cmake --build "$work/consumer"
got="$("$work/consumer/consumer")"
[ "$got" = "105 12 050EB4E7CA9053C094 abc" ] || fail "consumer printed '$got'"
# Only the public headers are installed.
headers="$(cd "$work/prefix/include" && find . -type f | sort | tr '\n' ' ')"
[ "$headers" = "./wtree/base/message.h ./wtree/base/system_error.h ./wtree/cipher/command.h ./wtree/cipher/jami.h ./wtree/console/console.h " ] ||
  fail "installed headers: $headers"

# Only the public targets are exported.
exported="$(grep -o 'add_library(wtree::[a-z_]*' "$work/prefix"/lib*/cmake/wtree/wtreeTargets.cmake | sort | tr '\n' ' ')"
[ "$exported" = "add_library(wtree::base add_library(wtree::cipher add_library(wtree::console " ] ||
  fail "exported targets: $exported"

# The manual pages, shown by man as a user sees them: no complaint from groff, and the page's
# own header.
renders() {
  local page="$1" name="$2" out err
  out="$(LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$page" 2>"$work/man.err")" || fail "man -l $page failed"
  err="$(cat "$work/man.err")"
  [ -z "$err" ] || fail "man -l $page: $err"
  grep -q "^$name(1)" <<<"$out" || fail "man -l $page shows no $name(1)"
}
for page in wtree jami; do
  renders "$work/prefix/share/man/man1/$page.1.gz" "${page^^}"
  renders "$work/prefix/share/man/zh_CN/man1/$page.1.gz" "${page^^}"
done

# The .debs: wtree, and wtree-mpi apart from it (wtree does not depend on Open MPI).
(cd "$native" && quiet cpack -G DEB)
deb="$(ls "$native"/packages/wtree_*.deb)"
contents="$(dpkg-deb -c "$deb")"
for f in ./usr/bin/wtree ./usr/bin/jami ./usr/include/wtree/console/console.h \
  ./usr/include/wtree/cipher/jami.h ./usr/lib/cmake/wtree/wtreeConfig.cmake \
  ./usr/share/doc/wtree/README.md ./usr/share/man/man1/wtree.1.gz ./usr/share/man/man1/jami.1.gz \
  ./usr/share/man/zh_CN/man1/wtree.1.gz ./usr/share/man/zh_CN/man1/jami.1.gz; do
  grep -q " $f\$" <<<"$contents" || fail "$deb lacks $f"
done
if grep -q "wtree-mpi" <<<"$contents"; then fail "$deb holds wtree-mpi"; fi
if dpkg-deb -f "$deb" Depends | grep -qi mpi; then fail "$deb depends on MPI"; fi
if [ -f "$native/app/wtree-mpi" ]; then
  mpi_deb="$(ls "$native"/packages/wtree-mpi_*.deb)"
  for f in ./usr/bin/wtree-mpi ./usr/share/man/man1/wtree-mpi.1.gz \
    ./usr/share/man/zh_CN/man1/wtree-mpi.1.gz; do
    grep -q " $f\$" <<<"$(dpkg-deb -c "$mpi_deb")" || fail "$mpi_deb lacks $f"
  done
  dpkg-deb -x "$mpi_deb" "$work/mpi_deb"
  renders "$work/mpi_deb/usr/share/man/man1/wtree-mpi.1.gz" WTREE-MPI
fi
dpkg-deb -x "$deb" "$work/deb"
[ "$(printf '0 0 x\n' | (cd "$work" && "$work/deb/usr/bin/wtree") | tail -c 12)" = "生成成功" ] ||
  fail "the packaged wtree does not run"
[ -d "$work/x" ] || fail "the packaged wtree made nothing"
for page in wtree jami; do
  renders "$work/deb/usr/share/man/man1/$page.1.gz" "${page^^}"
done
# `man wtree` finds the packaged page by its name.
found="$(MANPATH="$work/deb/usr/share/man" LC_ALL=C.UTF-8 man wtree 2>"$work/man.err")" ||
  fail "man wtree: $(cat "$work/man.err")"
grep -q "^WTREE(1)" <<<"$found" || fail "man wtree does not show the packaged page"
# In English by default, in Chinese with -L zh_CN.
grep -q "^SYNOPSIS" <<<"$found" || fail "man wtree is not the English page"
found="$(MANPATH="$work/deb/usr/share/man" LC_ALL=C.UTF-8 man -L zh_CN wtree 2>"$work/man.err")" ||
  fail "man -L zh_CN wtree: $(cat "$work/man.err")"
grep -q "^概述" <<<"$found" || fail "man -L zh_CN wtree is not the Chinese page"

# The .zip of the Windows programs.
if [ -n "$windows" ]; then
  (cd "$windows" && quiet cpack -G ZIP)
  zip="$(ls "$windows"/packages/*.zip)"
  names="$(python3 -c 'import sys, zipfile
print(" ".join(sorted(n.split("/", 1)[1] for n in zipfile.ZipFile(sys.argv[1]).namelist())))' "$zip")"
  [ "$names" = "README.md jami.exe labels.exe wtree.exe" ] || fail "$zip holds: $names"
fi
echo "install, consumer, manual pages, .deb${windows:+ and .zip}: fine"
