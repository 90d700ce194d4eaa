#!/usr/bin/env bash
# A private Firebird server for tests: its own folder, port, security
# database and SYSDBA password; stopped by its PID. It refuses clients that
# will not encrypt the connection (WIRECRYPT=Disabled in the environment
# starts one that never encrypts, for the client's own refusal).
#   fbserver.sh start DIR PORT PASSWORD
#   fbserver.sh stop DIR
set -euo pipefail

FBLIB=/usr/lib/x86_64-linux-gnu/firebird/3.0
cmd=${1:-}
dir=${2:-}
[ -n "$cmd" ] && [ -n "$dir" ] || { echo "usage: $0 start DIR PORT PASSWORD | stop DIR" >&2; exit 2; }

case "$cmd" in
start)
  port=${3:?port}
  pass=${4:?password}
  mkdir -p "$dir/lock"
  dir=$(cd "$dir" && pwd)
  if [ -f "$dir/firebird.pid" ] && kill -0 "$(cat "$dir/firebird.pid")" 2>/dev/null; then
    echo "server already running (pid $(cat "$dir/firebird.pid"))" >&2
    exit 1
  fi
  for f in plugins intl firebird.msg plugins.conf; do
    [ -e "$dir/$f" ] || ln -s "$FBLIB/$f" "$dir/$f"
  done
  cat > "$dir/firebird.conf" <<CONF
ServerMode = SuperClassic
RemoteServicePort = $port
RemoteBindAddress = 127.0.0.1
SecurityDatabase = $dir/security3.fdb
UdfAccess = None
WireCrypt = ${WIRECRYPT:-Required}
CONF
  [ -f "$dir/databases.conf" ] || : > "$dir/databases.conf"
  if [ ! -f "$dir/security3.fdb" ]; then
    export FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock"
    echo "CREATE DATABASE '$dir/security3.fdb';" | isql-fb -q -user SYSDBA >/dev/null
    isql-fb -q -user SYSDBA -i /usr/share/firebird/3.0/security.sql "$dir/security3.fdb" >/dev/null
    esc=${pass//\'/\'\'}
    echo "CREATE OR ALTER USER SYSDBA PASSWORD '$esc' USING PLUGIN Srp; COMMIT;" \
      | isql-fb -q -user SYSDBA "$dir/security3.fdb" >/dev/null
  fi
  FIREBIRD="$dir" FIREBIRD_LOCK="$dir/lock" nohup /usr/sbin/firebird >"$dir/server.log" 2>&1 &
  echo $! > "$dir/firebird.pid"
  for _ in $(seq 1 100); do
    if (exec 3<>/dev/tcp/127.0.0.1/"$port") 2>/dev/null; then
      exit 0
    fi
    sleep 0.1
  done
  echo "server did not start listening on port $port; see $dir/server.log" >&2
  exit 1
  ;;
stop)
  pidfile="$dir/firebird.pid"
  [ -f "$pidfile" ] || exit 0
  pid=$(cat "$pidfile")
  if kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 1 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  fi
  rm -f "$pidfile"
  ;;
*)
  echo "usage: $0 start DIR PORT PASSWORD | stop DIR" >&2
  exit 2
  ;;
esac
