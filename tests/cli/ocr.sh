#!/usr/bin/env bash
# tolvane-cli ocr prints the text found on a scan as JSON boxes: with the built-in engine, or with
# --service through the recognition service on 127.0.0.1 (here a stand-in on a free port), whose
# answer it passes on. Errors are one line on standard error and a non-zero exit code.
set -u
cli="$1"
data="$(cd "$(dirname "$0")/.." && pwd)/data/ocr"
tmp=$(mktemp -d)
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# Checks the printed boxes: a JSON list of {box: four corners clockwise from the top left, score
# 0..1, text, end}, inside a picture of the given size, holding the given texts.
check_boxes() { # file width height text...
  python3 - "$@" <<'EOF'
import json, sys
path, width, height, wanted = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4:]
boxes = json.load(open(path, encoding="utf-8"))
assert isinstance(boxes, list) and boxes, "no boxes"
for b in boxes:
    assert set(b) == {"box", "score", "text", "end"}, b
    (x1, y1), (x2, y2), (x3, y3), (x4, y4) = b["box"]
    assert x1 == x4 and y1 == y2 and x2 == x3 and y3 == y4, b
    assert 0 <= x1 < x3 <= width + 1 and 0 <= y1 < y3 <= height + 1, b
    assert 0 <= b["score"] <= 1, b
    assert b["end"] in ("\n", " "), b
text = "".join(b["text"] for b in boxes)
for w in wanted:
    assert w in text, "%s not in %s" % (w, text)
EOF
}

if ! ls /usr/share/tesseract-ocr/*/tessdata/chi_sim.traineddata >/dev/null 2>&1 && [ -z "${TESSDATA_PREFIX:-}" ]; then
  if [ -n "${TOLVANE_TEST_STRICT:-}" ]; then echo "the engine's language data is missing (scripts/setup installs it)"; exit 1; fi
  echo "skipped: the engine's language data is missing"; exit 0
fi

# the built-in engine: UTF-8 JSON on standard output, nothing on standard error
"$cli" ocr "$data/household-sans.jpg" >"$tmp/out.json" 2>"$tmp/err" || { echo "ocr failed: $(cat "$tmp/err")"; exit 1; }
[ ! -s "$tmp/err" ] || { echo "ocr wrote to standard error: $(cat "$tmp/err")"; exit 1; }
check_boxes "$tmp/out.json" 1240 518 常住人口登记卡 350109197109168398 汪诗俊 || { echo "unexpected boxes: $(cat "$tmp/out.json")"; exit 1; }
# the first box is the title, read first although it was scanned upside down
"$cli" ocr "$data/contract-upside-down.jpg" >"$tmp/turned.json" || { echo "ocr of the turned page failed"; exit 1; }
first=$(python3 -c 'import json,sys; print(json.load(open(sys.argv[1], encoding="utf-8"))[0]["text"])' "$tmp/turned.json")
case "$first" in *劳动合同书*) ;; *) echo "the turned page starts with: $first"; exit 1 ;; esac

# files that are not pictures, or not there
printf 'not a picture' >"$tmp/notes.png"
for bad in "$tmp/notes.png" "$tmp/missing.jpg"; do
  err=$("$cli" ocr "$bad" 2>&1 >/dev/null); rc=$?
  [ "$rc" -ne 0 ] || { echo "ocr of $bad gave exit code 0"; exit 1; }
  [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || { echo "expected one error line for $bad, got: $err"; exit 1; }
done
"$cli" ocr 2>/dev/null && { echo "missing argument accepted"; exit 1; }
"$cli" ocr "$data/household-sans.jpg" --port 2>/dev/null && { echo "--port without a number accepted"; exit 1; }

# --service: the request the service gets and its answer passed on
cat >"$tmp/server.py" <<'EOF'
import http.server, json, sys
class Handler(http.server.BaseHTTPRequestHandler):
    def do_POST(self):
        body = self.rfile.read(int(self.headers["Content-Length"]))
        with open(sys.argv[1] + "/request", "wb") as f:
            f.write(self.path.encode() + b"\n" + self.headers.get("Content-Type", "").encode() + b"\n" + body)
        answer = json.loads(open(sys.argv[1] + "/answer", encoding="utf-8").read())
        data = json.dumps(answer, ensure_ascii=False).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)
    def log_message(self, *args):
        pass
server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
open(sys.argv[1] + "/port", "w").write(str(server.server_address[1]))
server.serve_forever()
EOF
printf '%s' '{"code":100,"data":[{"box":[[10,20],[110,20],[110,40],[10,40]],"score":0.98,"text":"姓名：张三","end":"\n"}]}' >"$tmp/answer"
python3 "$tmp/server.py" "$tmp" &
server_pid=$!
for _ in $(seq 50); do [ -s "$tmp/port" ] && break; sleep 0.1; done
port=$(cat "$tmp/port")
printf 'scan bytes' >"$tmp/scan.jpg"
"$cli" ocr "$tmp/scan.jpg" --service --port "$port" >"$tmp/service.json" 2>"$tmp/err" || { echo "ocr --service failed: $(cat "$tmp/err")"; exit 1; }
check_boxes "$tmp/service.json" 200 100 "姓名：张三" || { echo "unexpected service boxes: $(cat "$tmp/service.json")"; exit 1; }
python3 - "$tmp/request" <<'EOF' || { echo "unexpected request: $(cat "$tmp/request")"; exit 1; }
import base64, json, sys
path, ctype, body = open(sys.argv[1], "rb").read().split(b"\n", 2)
assert path == b"/api/ocr" and ctype == b"application/json", (path, ctype)
assert json.loads(body) == {"base64": base64.b64encode(b"scan bytes").decode()}
EOF
# the service's refusal is shown as its message
printf '%s' '{"code":101,"data":"未识别到文字"}' >"$tmp/answer"
err=$("$cli" ocr "$tmp/scan.jpg" --service --port "$port" 2>&1 >/dev/null); rc=$?
[ "$rc" -ne 0 ] || { echo "a refused recognition gave exit code 0"; exit 1; }
[ "$err" = "tolvane-cli: 未识别到文字" ] || { echo "unexpected refusal message: $err"; exit 1; }
# no service: one line naming the address
kill "$server_pid"; wait "$server_pid" 2>/dev/null; server_pid=""
err=$("$cli" ocr "$tmp/scan.jpg" --service --port "$port" 2>&1 >/dev/null); rc=$?
[ "$rc" -ne 0 ] || { echo "no service gave exit code 0"; exit 1; }
case "$err" in *"127.0.0.1:$port"*) ;; *) echo "unexpected error without service: $err"; exit 1 ;; esac
[ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] || { echo "expected one error line, got: $err"; exit 1; }
exit 0
