#!/bin/sh
# strip as Debian's dh_strip calls it for programs and shared objects.
exec strip --remove-section=.comment --remove-section=.note "$@"
