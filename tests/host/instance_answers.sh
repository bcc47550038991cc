# Sourced by the host's script tests.
# instance_answers BIN: waits until the running instance's event loop takes input. A second start
# hands the instance an empty message and ends with 0 once the instance has read it; each try
# gives up after the program's own 5 s, so a loaded machine only costs more tries.
instance_answers() {
  local bin=$1 _
  for _ in $(seq 1 8); do
    timeout 30 "$bin" >/dev/null 2>&1 && return 0
  done
  return 1
}
