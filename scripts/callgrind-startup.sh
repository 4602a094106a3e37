#!/bin/sh
# Instructions to the first paint (callgrind) of build/release/zeltrac, of the bare Qt window of
# scripts/bench-main-window.sh and of a Qt window of the controls the program's first paint shows, in
# its font, without its logic (bench/ui/reference/ControlsWindow.cpp), with the split of the
# program's start-up. Instruction counts do not
# depend on the machine's load, unlike the times of bench-main-window.sh. The profile is cut when the
# program quits right after its first paint (ZT_REPORT_FIRST_PAINT=quit), so part 1 of each profile
# holds everything up to and including the first paint; a second start first fills the font and
# icon caches, so the figures are of a warm start. The program is counted twice: on a settings folder
# of ten entries (as its earlier start left it), and on fresh settings (an empty settings folder, as
# a user's first start meets it; the system's caches warm).
# Needs valgrind and a display (xvfb-run -a, or DISPLAY set).
# Usage: scripts/callgrind-startup.sh [OUTPUT-FOLDER]   (profiles are kept there for callgrind_annotate)
# ZT_PROGRAM=path profiles another build of the program (an older commit's) beside the same references.
set -eu
cd "$(dirname "$0")/.."
. scripts/bench-settings.sh
program=${ZT_PROGRAM:-build/release/zeltrac}
bare=build/release/bench_bare_window
controls=build/release/bench_controls_window
[ -x "$program" ] || { echo "build $program first (cmake --build build/release --target zeltrac)"; exit 1; }
[ -x "$bare" ] || { echo "run scripts/bench-main-window.sh once first: it builds $bare"; exit 1; }
report=src/base/ui/FirstPaintReport
if [ ! -x "$controls" ] || [ bench/ui/reference/ControlsWindow.cpp -nt "$controls" ] || [ $report.cpp -nt "$controls" ]; then
    g++ -std=c++20 -O2 -fPIC -Isrc bench/ui/reference/ControlsWindow.cpp $report.cpp -o "$controls" \
        $(pkg-config --cflags --libs Qt6Widgets) -I/usr/include/x86_64-linux-gnu/qt6 -lqscintilla2_qt6
fi
out=${1:-$(mktemp -d /tmp/zt-callgrind-XXXXXX)}
mkdir -p "$out"
work=$(mktemp -d /tmp/zt-callgrind-work-XXXXXX)
trap 'rm -rf "$work"' EXIT
settings_with_ten_entries "$work/cfg"
export XDG_CONFIG_HOME="$work/cfg"

profile() {  # name program [args]
    name=$1; shift
    ZT_REPORT_FIRST_PAINT=quit "$@" >/dev/null 2>&1 || true   # warm: caches filled
    rm -f "$out/$name".*
    ZT_REPORT_FIRST_PAINT=quit valgrind --tool=callgrind --dump-before='QCoreApplication::quit()' \
        --callgrind-out-file="$out/$name.%p" "$@" >/dev/null 2>"$out/$name.log" || true
    ls "$out/$name".*.1 2>/dev/null | head -1
}

profile_fresh() {  # name program [args]: started on an empty settings folder, as a user's first start
    name=$1; shift
    rm -rf "$work/fresh" && mkdir "$work/fresh"
    XDG_CONFIG_HOME="$work/fresh" ZT_REPORT_FIRST_PAINT=quit "$@" >/dev/null 2>&1 || true   # warm: caches filled
    rm -rf "$work/fresh" "$out/$name".* && mkdir "$work/fresh"
    XDG_CONFIG_HOME="$work/fresh" ZT_REPORT_FIRST_PAINT=quit valgrind --tool=callgrind \
        --dump-before='QCoreApplication::quit()' --callgrind-out-file="$out/$name.%p" "$@" >/dev/null \
        2>"$out/$name.log" || true
    ls "$out/$name".*.1 2>/dev/null | head -1
}

total() {  # profile file: its instruction count in M
    sed -n 's/^summary: \([0-9]*\).*/\1/p' "$1" | awk '{ printf "%.1f", $1 / 1e6 }'
}

inclusive() {  # profile file, function pattern: the largest inclusive count of a matching function, in M
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null | grep -E -- "$2" | head -1 |
        awk '{ gsub(",", "", $1); printf "%.1f", $1 / 1e6 }'
}

p=$(profile program "$program")
f=$(profile_fresh fresh "$program")
b=$(profile bare "$bare")
c=$(profile controls "$controls")
[ -n "$p" ] && [ -n "$f" ] && [ -n "$b" ] && [ -n "$c" ] || { echo "no profile cut at the first paint; see $out/*.log"; exit 1; }
pt=$(total "$p"); ft=$(total "$f"); bt=$(total "$b"); ct=$(total "$c")
ratio() { awk "BEGIN { printf \"%.2f\", $1 / $2 }"; }
echo "instructions to first paint, M: program $pt, bare window $bt ($(ratio "$pt" "$bt")x)," \
     "window of the same controls $ct ($(ratio "$pt" "$ct")x)"
echo "  the program on fresh settings (an empty settings folder, as a first start): $ft ($(ratio "$ft" "$ct")x" \
     "the window of the same controls)"
main=$(inclusive "$p" ':main \[')
echo "split of the program, M (inclusive; parts overlap):"
echo "  before main (libraries loading)          $(awk "BEGIN { printf \"%.1f\", $pt - ${main:-0} }")"
row() { printf '  %-40s %s\n' "$1" "$(inclusive "$p" "$2")"; }
row "main window controls (BuildControls)" ':rg_ZhuChuangKouLei::BuildControls\(\) \['
row "text shaping (QTextEngine::shape)" ':QTextEngine::shape\(int\)'
row "font database set-up" ':QFontconfigDatabase::populateFontDatabase\(\)'
row "showing the window (Form::FormShow)" ':Form::FormShow\(\) \['
row "first paint (repaint manager sync)" ':QWidgetRepaintManager::sync\(QWidget'
row "text measuring (Canvas::MeasureText)" ':Canvas::MeasureText\(.*\[' 
row "font loading (QFontDatabase load)" ':QFontDatabasePrivate::load\('
row "drop-down boxes (combo box creation)" ':rg_VarnixZuGeKuang1::OnCreated\(\) \['
row "image decoding (QImageReader::read)" ':QImageReader::read\(QImage'
row "OpenSSL start (OPENSSL_init_crypto)" ':OPENSSL_init_crypto'
echo "profiles: $out (callgrind_annotate --inclusive=yes $p)"
