#!/bin/sh
# The compiler launcher of the benchmark sources' check (zt_bench_objects): the compiler reads the file
# as for a build, with every template instantiated and every warning given, but generates no code,
# which takes a third of the time. The object file it names is left empty, so that the build knows the
# file was checked and checks it again only when it changes.
object=
previous=
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then object=$argument; fi
  previous=$argument
done
"$@" -fsyntax-only && : >"$object"
