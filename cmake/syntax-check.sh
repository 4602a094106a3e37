#!/bin/sh
# The compiler launcher of the checks that compile without generating code (the benchmark sources'
# check zt_bench_objects, the header check zt_header_check): the compiler reads the file as for a
# build, with every template instantiated and every warning given, but generates no code, which takes
# a third of the time. The rest of the command may begin with the compiler cache, which keeps the
# verdict. The object file it names is left empty, so that the build knows the file was checked and
# checks it again only when it changes. A precompiled header that such a check uses is made as usual.
object=
previous=
for argument in "$@"; do
  if [ "$previous" = "-o" ]; then object=$argument; fi
  previous=$argument
done
case $object in
  *.pch | *.gch) exec "$@" ;;
esac
"$@" -fsyntax-only && : >"$object"
