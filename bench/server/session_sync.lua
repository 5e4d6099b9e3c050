-- POST /api/sessions/sync: one offline session of the demo teacher per request, with its
-- 40-pupil roll call, cycling over the (slot, date) pairs of NORVANE_BENCH_TARGETS; the
-- marks change from one pass to the next, so every request writes.
local targets = {}
local counter = 0
local thread_id = 0
local threads = 0

function setup(thread)
  threads = threads + 1
  thread:set("thread_id", threads)
end

function init(args)
  for line in io.lines(os.getenv("NORVANE_BENCH_TARGETS")) do
    local fields = {}
    for word in line:gmatch("%S+") do fields[#fields + 1] = word end
    targets[#targets + 1] = fields
  end
end

local statuses = {"present", "present", "present", "absent", "late"}

function request()
  counter = counter + 1
  -- Each thread takes every other target, so two threads never share a session.
  local index = ((counter * 2 + thread_id) % #targets) + 1
  local t = targets[index]
  local marks = {}
  for i = 3, #t do
    local status = statuses[((i + counter) % #statuses) + 1]
    local late = status == "late" and ',"lateArrivalTime":"08:15"' or ""
    marks[#marks + 1] = string.format('{"studentId":"%s","status":"%s"%s}', t[i], status, late)
  end
  local body = string.format(
    '{"sessions":[{"clientId":"bench-%s-%s","timetableId":"%s","sessionDate":"%s","status":"in_progress",' ..
    '"lessonContent":"Séance %d","teacherArrivalTime":"%sT07:05:00","attendances":[%s]}]}',
    t[1], t[2], t[1], t[2], counter, t[2], table.concat(marks, ","))
  local headers = {}
  headers["Authorization"] = "Bearer " .. os.getenv("NORVANE_BENCH_TEACHER_TOKEN")
  headers["Content-Type"] = "application/json"
  headers["X-Idempotency-Key"] = string.format("sync-%d-%d", thread_id, counter)
  return wrk.format("POST", "/api/sessions/sync", headers, body)
end
