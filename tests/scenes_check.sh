#!/bin/sh
# Runs `haulpark check-scenes DIR`; passes when every scene is valid, or when the only problem
# is the one known below.
#
# The motorbike camera arrives with the motorbike: until its component class exists, bike
# transport's BikeCamera object cannot carry it. Delete the allowance once it does.
known='G160_BikeTransport.scene.json: /BikeCamera: needs a BikeCamera component'
haulpark=$1
dir=$2
out=$("$haulpark" check-scenes "$dir" 2>&1)
status=$?
printf '%s\n' "$out"
[ "$status" -eq 0 ] && exit 0
[ "$status" -eq 1 ] || exit 1
rest=$(printf '%s\n' "$out" | grep -v -F "$known")
if [ -n "$rest" ] || ! printf '%s\n' "$out" | grep -q -F "$known"; then exit 1; fi
echo "only the known problem: the motorbike camera arrives with the motorbike"
