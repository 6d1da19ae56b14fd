#!/usr/bin/env bash
# A small drive for the tests of writes that a full disk cuts short: a tmpfs of SIZE KiB mounted
# at FOLDER, which Wine's programs reach through Z:, and where a test fills what it leaves free.
# A ctest fixture mounts it before those tests and unmounts it after them. Mounting needs root,
# as the machines this project's tests run on give it (scripts/setup.sh, CI).
#
#   small_drive.sh mount FOLDER SIZE   (a drive left mounted by a killed run is mounted anew)
#   small_drive.sh unmount FOLDER
set -euo pipefail

action=${1:?usage: small_drive.sh mount FOLDER SIZE | unmount FOLDER}
folder=${2:?usage: small_drive.sh mount FOLDER SIZE | unmount FOLDER}

if mountpoint -q "$folder"; then
  umount "$folder"
fi
[[ $action == unmount ]] && exit 0

size=${3:?usage: small_drive.sh mount FOLDER SIZE}
mkdir -p "$folder"
if ! mount -t tmpfs -o "size=${size}k,mode=0777" quorvantis-small-drive "$folder" 2>/dev/null; then
  echo "small_drive.sh: cannot mount a tmpfs at $folder: the tests of a full disk need root" \
       "(run make test as root, as scripts/setup.sh does)" >&2
  exit 1
fi
