# Norvane: the two commands are `make run` and `make test`; the rest are for developers.
.PHONY: all bootstrap bootstrap-service build build-native build-client build-service run test bench package desktop clean

all: build

bootstrap:
	@scripts/bootstrap

# What `make run` needs, and nothing of the tests, the desktop program or the benchmarks.
bootstrap-service:
	@scripts/bootstrap service

# Native programs (service, desktop) and the web client.
build: bootstrap
	@scripts/build

build-native: bootstrap
	@scripts/build native

build-client: bootstrap-service
	@scripts/build client

build-service: bootstrap-service
	@scripts/build service

# Installs and builds the service and the web client side by side, then starts the
# service on http://127.0.0.1:8080 with the demo school in var/.
run:
	@scripts/run

# Every test: C++ (CTest), client unit tests, browser tests.
test: build
	@scripts/test

bench: bootstrap
	@scripts/bench

package: build
	@scripts/package

desktop: build
	@scripts/desktop

# Formats the client with Prettier (client/.prettierrc.json) and the C++ with clang-format (.clang-format).
.PHONY: format
format: bootstrap
	@cd client && npm run --silent format
	@git ls-files -z '*.cpp' '*.hpp' '*.h' | xargs -0 clang-format -i --style=file

clean:
	rm -rf build client/dist
