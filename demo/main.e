Orvania news reader data
This block travels with every news file to the Varnix handheld.
It is packed unchanged beside "news".
