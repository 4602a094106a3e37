# Sourced by the start-up scripts: settings_with_ten_entries FOLDER writes a settings folder (as
# XDG_CONFIG_HOME) whose group holds ten entries (blank-lines steps) and no source text.
settings_with_ten_entries() {
    mkdir -p "$1/zeltrac"
    /usr/bin/python3 - "$1/zeltrac/软件配置.ini" <<'PY'
import sys
lines = ["[主界面]", "已提醒_右上角选项=1", "[功能组]", "功能数=10", "启用多功能=1", "功能组选中项=-1"]
for i in range(10):
    lines += [f"{i}_索引=14", f"{i}_启用=真", f"{i}_分组名=", f"{i}_空行处理=1"]
open(sys.argv[1], "w", encoding="utf-16").write("\r\n".join(lines) + "\r\n")
PY
}
