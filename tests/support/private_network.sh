# private_network SCRIPT ARGS...: the single-instance port 60123 is machine-wide,
# so a Tessly the developer is using would turn the program under test away. As
# root the test script runs itself again in a network namespace of its own,
# loopback up; TESSLY_E2E_NETNS=no keeps it in the machine's namespace.
# Shared by tests/e2e and tests/windows; source it.
private_network() {
  case "${TESSLY_E2E_NETNS:-}" in
    own | no) return 0 ;;
  esac
  if [ "$(id -u)" -eq 0 ] && command -v ip >/dev/null && unshare -n true 2>/dev/null; then
    export TESSLY_E2E_NETNS=own
    exec unshare -n -- bash -c 'ip link set lo up && exec bash "$0" "$@"' "$@"
  fi
}

# port_holder: prints the address on which something already holds port
# 60123 (loopback, or the host name's address), and fails when nothing does.
port_holder() {
  python3 - <<'PY'
import errno, socket, sys
addresses = ["127.0.0.1"]
try:
    addresses.append(socket.gethostbyname(socket.gethostname()))
except OSError:
    pass
for address in addresses:
    s = socket.socket()
    try:
        s.bind((address, 60123))
    except OSError as e:
        if e.errno == errno.EADDRINUSE:
            print(address)
            sys.exit(0)
    finally:
        s.close()
sys.exit(1)
PY
}
