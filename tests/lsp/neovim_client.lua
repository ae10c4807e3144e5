-- Neovim's own LSP client drives t16c lsp: it opens a copy of an example
-- with a mistake in it (Windows-1251 on disk, as the installer keeps it),
-- waits for the diagnostic, asks for completion after "zone == " and for
-- the declaration of zone. Run as
--   T16C=… T16_EXAMPLE=… T16_WORK=… nvim --headless --clean -n -c "luafile neovim_client.lua"
local t16c = assert(os.getenv("T16C"), "T16C not set")
local example = assert(os.getenv("T16_EXAMPLE"), "T16_EXAMPLE not set")
local work = assert(os.getenv("T16_WORK"), "T16_WORK not set")

local function fail(message)
  io.stderr:write("neovim client: " .. message .. "\n")
  vim.cmd("cquit 1")
end

local function check(condition, message)
  if not condition then fail(message) end
end

local function run()
  vim.fn.mkdir(work, "p")
  local source = work .. "/guarded_zone.t16"
  local bytes = assert(io.open(example, "rb")):read("*a")
  local broken, count = bytes:gsub("if %(zone == SHL_NORMA%)", "if (zone == KEY_PRESSED)")
  check(count == 1, "the example no longer holds the line the test breaks")
  local out = assert(io.open(source, "wb"))
  out:write(broken)
  out:close()

  vim.cmd("edit ++enc=cp1251 " .. vim.fn.fnameescape(source))
  local buffer = vim.api.nvim_get_current_buf()
  local id = vim.lsp.start_client({ name = "t16c", cmd = { t16c, "lsp" }, root_dir = work })
  check(id ~= nil, "the client did not start t16c lsp")
  vim.lsp.buf_attach_client(buffer, id)
  local client = vim.lsp.get_client_by_id(id)

  -- The diagnostic of the broken comparison, at its constant.
  check(vim.wait(10000, function() return #vim.diagnostic.get(buffer) > 0 end, 20), "no diagnostic arrived")
  local diagnostic = vim.diagnostic.get(buffer)[1]
  local lines = vim.api.nvim_buf_get_lines(buffer, 0, -1, false)
  local row
  for i, line in ipairs(lines) do
    if line:find("zone == KEY_PRESSED", 1, true) then row = i - 1 end
  end
  check(row ~= nil, "the broken line is not in the buffer")
  local column = lines[row + 1]:find("KEY_PRESSED", 1, true) - 1
  check(diagnostic.message == "не совместимые типы операндов zone и KEY_PRESSED  в логическом выражении",
        "diagnostic: " .. diagnostic.message)
  check(diagnostic.lnum == row and diagnostic.col == column and diagnostic.end_col == column + #"KEY_PRESSED",
        string.format("diagnostic at %d:%d-%d", diagnostic.lnum, diagnostic.col, diagnostic.end_col))

  -- Completion after "zone == ": the loop's states, and only they.
  local document = { uri = vim.uri_from_bufnr(buffer) }
  local completion = client.request_sync("textDocument/completion",
    { textDocument = document, position = { line = row, character = column } }, 10000, buffer)
  check(completion and completion.result, "no completion answer")
  local labels = {}
  for _, item in ipairs(completion.result.items or completion.result) do table.insert(labels, item.label) end
  local expected = "SHL_NOT_USED SHL_NORMA SHL_OBRYV SHL_ZAM SHL_SRABOTAL SHL_VNIMANIE SHL_NO_ANSWER SHL_LOW_POWER SHL_TEST_DATCH"
  check(table.concat(labels, " ") == expected, "completion: " .. table.concat(labels, " "))

  -- The declaration of zone: the ray function's parameter.
  local zoneColumn = lines[row + 1]:find("zone ==", 1, true) - 1
  local definition = client.request_sync("textDocument/definition",
    { textDocument = document, position = { line = row, character = zoneColumn + 1 } }, 10000, buffer)
  check(definition and definition.result and definition.result.range, "no definition answer")
  local target = definition.result.range.start
  local declared = lines[target.line + 1]
  check(declared:find("{SHL,", 1, true) ~= nil and declared:sub(target.character + 1, target.character + 4) == "zone",
        "definition at " .. target.line .. ":" .. target.character .. ": " .. declared)

  client.stop()
  vim.cmd("qall!")
end

local ok, message = pcall(run)
if not ok then fail(tostring(message)) end
