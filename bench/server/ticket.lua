-- POST /api/docs/ticket, each request with a fresh idempotency key.
local counter = 0
local threads = 0
local prefix = ""

function setup(thread)
  threads = threads + 1
  thread:set("prefix", string.format("bench-%d-%d-", os.time(), threads))
end

function request()
  counter = counter + 1
  local headers = {}
  headers["Authorization"] = "Bearer " .. os.getenv("NORVANE_BENCH_TOKEN")
  headers["Content-Type"] = "application/json"
  headers["X-Idempotency-Key"] = prefix .. counter
  return wrk.format("POST", "/api/docs/ticket", headers, "{}")
end
