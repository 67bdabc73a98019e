# data_service.sh: sourced by the end-to-end scripts of CBOC. `start_data_service LIFETIME`
# skips the test (status 77) without python3-pyftpdlib, makes a self-signed certificate for
# 127.0.0.1 (over an elliptic-curve key, made in milliseconds where an RSA key takes the better
# part of a second) and starts the stand-in data service (tests/tools/data_service_ftp.py) over explicit
# TLS in a folder of its own, $service, outside the folders the program writes (removed at
# exit by `stop_data_service`); the server's port is then in $service/port and its certificate
# in $service/cert.pem. Expects $here to be the script's folder.
start_data_service() {
    if ! /usr/bin/python3 -c 'import pyftpdlib' 2>/dev/null; then
        echo "SKIP: python3-pyftpdlib is not installed: the FTP stand-in server cannot run"
        exit 77
    fi
    service=$(mktemp -d)
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2 \
        -subj /CN=127.0.0.1 \
        -addext subjectAltName=IP:127.0.0.1 -keyout "$service/key.pem" \
        -out "$service/cert.pem" > /dev/null 2>&1 || { echo "FAIL: no certificate"; exit 1; }
    mkdir -p "$service/root"
    /usr/bin/python3 "$here/../tools/data_service_ftp.py" --root "$service/root" \
        --port-file "$service/port" --record "$service/record" \
        --fixtures "$here/../../foreign/cboc/testdata" --user ftp --password me \
        --tls "$service/cert.pem" "$service/key.pem" --lifetime "$1" &
    server=$!
    # The port file appears within a second or so; looked for every 10 ms, 20 seconds at most.
    tries=0
    while [ ! -f "$service/port" ] && [ $tries -lt 2000 ]; do
        sleep 0.01
        tries=$((tries + 1))
    done
    [ -f "$service/port" ] || { echo "FAIL: the stand-in server did not start"; exit 1; }
}

stop_data_service() {
    kill "$server" 2> /dev/null
    wait "$server" 2> /dev/null
    rm -rf "$service"
}
