-- POST /api/registrations/{id}/payments: 100 FCFA in cash, each request with a fresh
-- idempotency key, going round the registrations listed in $NORVANE_BENCH_REGISTRATIONS
-- (each thread from its own starting point).
local ids = {}
local counter = 0
local threads = 0
local prefix = ""
local start = 0

function setup(thread)
  threads = threads + 1
  thread:set("prefix", string.format("bench-pay-%d-%d-", os.time(), threads))
  thread:set("start", threads * 997)
end

function init(args)
  for line in io.lines(os.getenv("NORVANE_BENCH_REGISTRATIONS")) do
    if line ~= "" then ids[#ids + 1] = line end
  end
end

function request()
  counter = counter + 1
  local id = ids[(start + counter) % #ids + 1]
  local headers = {}
  headers["Authorization"] = "Bearer " .. os.getenv("NORVANE_BENCH_TOKEN")
  headers["Content-Type"] = "application/json"
  headers["X-Idempotency-Key"] = prefix .. counter
  return wrk.format("POST", "/api/registrations/" .. id .. "/payments", headers, '{"amount":100,"method":"cash"}')
end
